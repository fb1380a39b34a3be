"""The limits of agreement's choices through the package: the scale and the
level of the differences as the command line's --difference and --against
give them, and repeated measurements by subject, the subjects given as a
column name or as an array of labels of any kind (numbers or texts, in any
numbering), on Bland and Altman's (2007, table 1) ejection fraction data."""

import unittest

import numpy
import pandas

import errscope

# Bland and Altman (2007): subject, RV (tested), IC (standard).
EJECTION = [
    (1, 7.83, 6.57), (1, 7.42, 5.62), (1, 7.89, 6.9), (1, 7.12, 6.57), (1, 7.88, 6.35), (2, 6.16, 4.06),
    (2, 7.26, 4.29), (2, 6.71, 4.26), (2, 6.54, 4.09), (3, 4.75, 4.71), (3, 5.24, 5.5), (3, 4.86, 5.08),
    (3, 4.78, 5.02), (3, 6.05, 6.01), (3, 5.42, 5.67), (4, 4.21, 4.14), (4, 3.61, 4.2), (4, 3.72, 4.61),
    (4, 3.87, 4.68), (4, 3.92, 5.04), (5, 3.13, 3.03), (5, 2.98, 2.86), (5, 2.85, 2.77), (5, 3.17, 2.46),
    (5, 3.09, 2.32), (5, 3.12, 2.43), (6, 5.92, 5.9), (6, 6.42, 5.81), (6, 5.92, 5.7), (6, 6.27, 5.76),
    (7, 7.13, 5.09), (7, 6.62, 4.63), (7, 6.58, 4.61), (7, 6.93, 5.09), (8, 4.54, 4.72), (8, 4.81, 4.61),
    (8, 5.11, 4.36), (8, 5.29, 4.2), (8, 5.39, 4.36), (8, 5.57, 4.2), (9, 4.48, 3.17), (9, 4.92, 3.12),
    (9, 3.97, 2.96), (10, 4.22, 4.35), (10, 4.65, 4.62), (10, 4.74, 3.16), (10, 4.44, 3.53), (10, 4.5, 3.53),
    (11, 6.78, 7.2), (11, 6.07, 6.09), (11, 6.52, 7.0), (11, 6.42, 7.1), (11, 6.41, 7.4), (11, 5.76, 6.8),
    (12, 5.06, 4.5), (12, 4.72, 4.2), (12, 4.9, 3.8), (12, 4.8, 3.8), (12, 4.9, 4.2), (12, 5.1, 4.5)]
FRAME = pandas.DataFrame(EJECTION, columns=["subject", "rv", "ic"])


class RepeatedMeasures(unittest.TestCase):
    def test_a_column_name_and_labels_of_any_kind_give_the_same_limits(self):
        by_name = errscope.analyse("ic", "rv", FRAME, agreement=True, subject="subject").agreement.repeated_measures
        self.assertEqual((by_name.subjects, by_name.pairs), (12, 60))
        self.assertAlmostEqual(by_name.bias, 0.6021667, delta=5e-8)  # Bland and Altman (2007)
        self.assertAlmostEqual(by_name.standard_deviation, 0.99062408, delta=5e-8)
        texts = numpy.array([f"patient {s * 7 % 13}" for s in FRAME["subject"]])
        by_texts = errscope.analyse(FRAME["ic"].to_numpy(), FRAME["rv"].to_numpy(), agreement=True,
                                    subject=texts).agreement.repeated_measures
        self.assertEqual(by_texts, by_name)
        fixed = errscope.analyse("ic", "rv", FRAME, agreement=True, subject=FRAME["subject"] + 100,
                                 replicates="fixed").agreement.repeated_measures
        self.assertEqual(fixed.replicates, "fixed")
        self.assertAlmostEqual(fixed.bias, 0.7092, delta=5e-5)  # Bland and Altman (1999), §5.2

    def test_without_subjects_the_group_is_null_and_refusals_say_why(self):
        self.assertIsNone(errscope.analyse("ic", "rv", FRAME, agreement=True).agreement.repeated_measures.subjects)
        with self.assertRaisesRegex(errscope.AnalysisError, "The subjects differ in length from the series"):
            errscope.analyse("ic", "rv", FRAME, agreement=True, subject=[1, 2, 3])
        with self.assertRaisesRegex(ValueError, "a subject is missing"):
            errscope.analyse("ic", "rv", FRAME, agreement=True, subject=[None] + [1] * 59)
        with self.assertRaisesRegex(ValueError, 'replicates must be "fixed" or "varying", not "some"'):
            errscope.analyse("ic", "rv", FRAME, agreement=True, subject="subject", replicates="some")


class ScaleAndLevel(unittest.TestCase):
    # The command line's JSON for both: test_command_line_results.py's cases.
    def test_a_word_of_no_choice_is_refused(self):
        with self.assertRaisesRegex(ValueError, 'difference must be "absolute", "percent" or "ratio"'):
            errscope.analyse("ic", "rv", FRAME, agreement=True, difference="log")
        with self.assertRaisesRegex(ValueError, 'against must be "standard" or "mean"'):
            errscope.analyse("ic", "rv", FRAME, agreement=True, against="both")


if __name__ == "__main__":
    unittest.main()
