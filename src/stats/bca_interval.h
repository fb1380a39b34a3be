#pragma once
// The bias-corrected and accelerated (BCa) bootstrap interval (Efron 1987,
// "Better bootstrap confidence intervals", JASA 82:171–185) of an estimate
// θ̂ from its B bootstrap replicates θ*₁ … θ*_B and its jackknife
// estimates θ₍₁₎ … θ₍ₘ₎ (each leaving out one pair, or one group of pairs):
//
//   z₀ = Φ⁻¹((#{θ* < θ̂} + #{θ* = θ̂}/2) / B)       the bias correction
//        (replicates equal to θ̂ counted half below, half above: the
//        regressions' replicates often repeat the estimate itself);
//   a  = Σ(θ̄ − θ₍ᵢ₎)³ / (6·[Σ(θ̄ − θ₍ᵢ₎)²]^(3/2))  the acceleration
//        (0 when the jackknife estimates are all equal);
//   αₖ = Φ(z₀ + (z₀ + z)/(1 − a·(z₀ + z))) for z = Φ⁻¹(α/2) and Φ⁻¹(1 − α/2);
//   the interval [θ*₍⌈B·α₁⌉₎, θ*₍⌈B·α₂⌉₎], order statistics of the replicates
//   (the inverse of their distribution function), each rank within 1..B.
//
// Not defined when a replicate or a jackknife estimate is not (a NaN), when
// every replicate lies on one side of θ̂ (z₀ infinite), or when
// 1 − a·(z₀ + z) ≤ 0 (the acceleration turns the interval over).
#include <span>

#include "core/arith.h"
#include "core/interval.h"

namespace errscope {

struct BcaInterval {
  bool defined = false;
  Interval<double> interval;  // replicates' values: the value type's exactly
  Ext biasCorrection = 0, acceleration = 0;
};

// `replicates` is sorted here; alpha is the two-sided level, 0 < alpha < 1.
BcaInterval BcaIntervalOf(double estimate, std::span<double> replicates, std::span<const double> jackknife,
                          Ext alpha);

}  // namespace errscope
