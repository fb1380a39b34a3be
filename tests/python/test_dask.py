"""errscope.dask on a LocalCluster of separate worker processes on the
loopback interface: by= against errscope.analyse(by=) on the whole frame in
memory, to the bit, with partitions that split groups and empty partitions;
the whole-frame analysis's refusal; the module without Dask."""

import os
import subprocess
import sys
import unittest
import warnings

import numpy
import pandas

import errscope

try:
    import dask.dataframe
    from dask.distributed import Client, LocalCluster
except ImportError:  # the tests say so rather than pass
    dask = None

import errscope.dask


def stations(count, groups, seed):
    """Measured and predicted values at `groups` stations, the stations interleaved so that every
    partition holds part of most groups, with a few missing values and one station too small."""
    random = numpy.random.default_rng(seed)
    measured = numpy.round(random.normal(12, 6, count), 2)
    frame = pandas.DataFrame({
        "station": [f"s{k}" for k in random.integers(0, groups, count)],
        "measured": measured,
        "predicted": numpy.round(measured + random.normal(0.3, 1.2, count), 2),
        "other": numpy.round(measured * random.normal(1.02, 0.05, count), 2),
        "subject": numpy.arange(count) // 4,
    })
    frame.loc[[5, 17], "predicted"] = numpy.nan
    frame.loc[count - 2:, "station"] = "tiny"
    return frame


@unittest.skipIf(dask is None, "Dask is not installed (scripts/install-deps.sh installs it)")
class OnALocalCluster(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cluster = LocalCluster(n_workers=3, threads_per_worker=1, processes=True, host="127.0.0.1",
                                   dashboard_address=None, silence_logs=40)
        cls.client = Client(cls.cluster)

    @classmethod
    def tearDownClass(cls):
        cls.client.close()
        cls.cluster.close()

    def assertSameGroups(self, ours, theirs):
        self.assertEqual(ours.keys(), theirs.keys())
        self.assertEqual(ours.to_json(), theirs.to_json())
        for mine, whole in zip(ours, theirs):
            for one, other in zip(mine if isinstance(mine, list) else [mine],
                                  whole if isinstance(whole, list) else [whole]):
                self.assertEqual(one, other)

    def test_by_is_the_whole_frames_analysis_group_by_group(self):
        frame = stations(3000, 40, seed=1)
        cases = [({}, 7), ({"agreement": True, "missing": "skip"}, 5),
                 ({"precision": "single", "missing": "skip"}, 4),
                 ({"agreement": True, "missing": "skip", "subject": "subject"}, 3)]
        for options, partitions in cases:
            with self.subTest(options=options), warnings.catch_warnings():
                warnings.simplefilter("ignore", errscope.GroupFailureWarning)
                tested = ["predicted", "other"] if "subject" in options else "predicted"
                whole = errscope.analyse("measured", tested, frame, by="station", **options)
                ours = errscope.dask.analyse(dask.dataframe.from_pandas(frame, npartitions=partitions),
                                             "measured", tested, by="station", **options)
                self.assertSameGroups(ours, whole)
                self.assertIn("tiny", ours.failed)

    def test_empty_partitions_and_missing_groups(self):
        frame = stations(400, 6, seed=2)
        frame.loc[[30, 120, 150, 350], "station"] = None
        parts = dask.dataframe.from_pandas(frame, npartitions=4)
        # Partitions left empty by a filter, and the missing groups left out.
        sparse = parts[parts["measured"] > -1e9].map_partitions(
            lambda part, partition_info=None: part.iloc[:0] if partition_info["number"] in (0, 2) else part,
            meta=frame.iloc[:0])
        kept = pandas.concat([frame.iloc[100:200], frame.iloc[300:]])
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", errscope.GroupFailureWarning)
            whole = errscope.analyse("measured", "predicted", kept, by="station", missing="skip")
            # The rows of the whole frame are counted from 1 in the left-out rows and the note of
            # those without a group: the dask frame's rows are the filtered frame's.
            ours = errscope.dask.analyse(sparse, "measured", "predicted", by="station", missing="skip")
        self.assertSameGroups(ours, whole)
        self.assertEqual(ours.keys()[0], whole.keys()[0])
        self.assertEqual(ours[ours.keys()[0]].warnings[-1],
                         "3 observations without a group left out: rows 21, 51, 151")
        with self.assertRaisesRegex(errscope.AnalysisError, 'A group is missing: the group "station" at row 31'):
            errscope.dask.analyse(parts, "measured", "predicted", by="station")

    def test_the_whole_frame_without_by_is_refused_with_what_to_do(self):
        frame = dask.dataframe.from_pandas(stations(50, 3, seed=3), npartitions=2)
        with self.assertRaisesRegex(NotImplementedError, r"give by=.*errscope\.analyse\(frame\.compute\(\)"):
            errscope.dask.analyse(frame, "measured", "predicted")


class WithoutDask(unittest.TestCase):
    def test_the_module_imports_and_says_it_needs_dask(self):
        # Dask hidden from a fresh interpreter: the package and this module import, a call says why not.
        script = ("import sys; sys.modules['dask'] = None\n"
                  "import errscope.dask\n"
                  "try:\n    errscope.dask.analyse(None, 'a', 'b', by='c')\n"
                  "except ImportError as e:\n    print(e)\n")
        done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=os.environ,
                              check=True)
        self.assertIn("errscope.dask needs Dask: install python3-dask and python3-distributed", done.stdout)


if __name__ == "__main__":
    unittest.main()
