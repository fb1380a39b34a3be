"""errscope.dask.analyse at size, on a LocalCluster of worker processes on
the loopback interface (run by hand; not by CI or bench/run.sh): by= (the
default) or, with --whole, one analysis of the whole frame.

The frame is generated partition by partition on the workers (no data on the
client): N observations in P partitions, each row's group drawn from G
groups, so that every group is split over every partition and the shuffle
moves nearly every row.  Prints the time of the whole call (numbering the
rows, the shuffle, the analyses, gathering the results), the groups
analysed, and each worker's peak resident memory (its process's maxrss).

Usage: PYTHONPATH=build/python /usr/bin/python3 bench/python/dask_groups_bench.py \
           [--observations 1e8] [--partitions 400] [--groups 10000] [--workers 4] [--whole]
"""

import argparse
import resource
import time

import numpy
import pandas

import errscope.dask


def partition(number, rows, groups):
    random = numpy.random.default_rng(number + 1)
    measured = random.normal(20, 5, rows)
    return pandas.DataFrame({
        "site": random.integers(0, groups, rows, dtype=numpy.int32),
        "measured": measured,
        "predicted": measured + random.normal(0.2, 1.0, rows),
    })


def peak_memory():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024  # bytes (Linux gives kB)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--observations", type=float, default=1e8)
    parser.add_argument("--partitions", type=int, default=400)
    parser.add_argument("--groups", type=int, default=10000)
    parser.add_argument("--workers", type=int, default=4)
    parser.add_argument("--whole", action="store_true", help="one analysis of the whole frame, no groups")
    arguments = parser.parse_args()
    import dask.dataframe
    from dask.distributed import Client, LocalCluster

    count = int(arguments.observations)
    rows = [count // arguments.partitions + (k < count % arguments.partitions)
            for k in range(arguments.partitions)]
    with LocalCluster(n_workers=arguments.workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None, memory_limit=0, silence_logs=40) as cluster, Client(cluster) as client:
        meta = partition(0, 0, 1)
        frame = dask.dataframe.from_map(partition, range(arguments.partitions), rows,
                                        groups=arguments.groups, meta=meta, divisions=[None] * (arguments.partitions + 1))
        started = time.perf_counter()
        if arguments.whole:
            results = [errscope.dask.analyse(frame, "measured", "predicted", threads=1)]
        else:
            results = errscope.dask.analyse(frame, "measured", "predicted", by="site", threads=1)
        elapsed = time.perf_counter() - started
        print(f"observations {count}")
        print(f"partitions {arguments.partitions}")
        print(f"workers {arguments.workers}")
        print(f"groups {'none (the whole frame)' if arguments.whole else len(results)}")
        print(f"analysed {sum(r.observations for r in results)}")
        print(f"seconds {elapsed:.1f}")
        for worker, peak in sorted(client.run(peak_memory).items()):
            print(f"peak_memory_MiB {worker} {peak / 2**20:.0f}")


if __name__ == "__main__":
    main()
