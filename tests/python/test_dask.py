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

    def assertWithinBound(self, ours, theirs, skip=()):
        """Every number of the whole frame's analysis within WHOLE_FRAME_BOUND relative of the
        analysis in memory (absolutely where that one is 0), every other member equal; but the
        members under `skip`."""
        for (path, mine), (_, whole) in zip(_members(ours), _members(theirs)):
            if path.split(".")[0] in skip:
                continue
            with self.subTest(member=path):
                if isinstance(whole, float) and not isinstance(whole, bool):
                    self.assertLessEqual(abs(mine - whole), WHOLE_FRAME_BOUND * abs(whole), (mine, whole))
                else:
                    self.assertEqual(mine, whole)

    def test_the_whole_frame_is_the_analysis_in_memory_within_the_bound(self):
        random = numpy.random.default_rng(8)
        count = 6000
        standard = random.normal(40, 12, count)
        standard[[3, 900, 4100]] = 0  # left out of the percent series
        frame = pandas.DataFrame({
            "standard": standard,
            "normal": standard + random.normal(0.4, 1.5, count),  # normal theory
            "t2": standard + random.standard_t(2, count),  # the trimmed mean and the jackknife
            # An offset of 10^8 with a spread of 0.03: every digit of a one-pass variance is lost.
            "offset": standard - 1e8 + random.normal(0, 0.03, count),
        })
        frame.loc[[10, 2000], "t2"] = numpy.nan
        # One error far from the others, all equal: its leave-one-out squares are summed afresh.
        outlier = pandas.DataFrame({"standard": numpy.full(300, 10.0), "tested": numpy.full(300, 9.0)})
        outlier.loc[20, "tested"] = -400.0
        cases = [(frame, ["normal", "t2", "offset"], 7, {"missing": "skip", "level": .01, "confidence": .99}),
                 (outlier, "tested", 4, {})]
        for data, tested, partitions, options in cases:
            with self.subTest(tested=tested):
                parts = dask.dataframe.from_pandas(data, npartitions=partitions)
                # Two partitions left empty by a filter.
                parts = parts.map_partitions(
                    lambda part, partition_info=None: part.iloc[:0] if partition_info["number"] in (1, 3) else part,
                    meta=data.iloc[:0])
                kept = pandas.concat([p for k, p in enumerate(numpy.array_split(data, partitions)) if k not in (1, 3)])
                whole = errscope.analyse("standard", tested, kept, **options)
                ours = errscope.dask.analyse(parts, "standard", tested, **options)
                for mine, theirs in zip(ours if isinstance(ours, list) else [ours],
                                        whole if isinstance(whole, list) else [whole]):
                    self.assertWithinBound(mine, theirs)
                methods = [r.absolute.method for r in (whole if isinstance(whole, list) else [whole])]
                self.assertIn("trimmed mean and jackknife", methods)

    def test_the_whole_frame_refuses_as_the_analysis_in_memory_does(self):
        frame = stations(200, 3, seed=4).drop(columns="station")
        frame.loc[150, "measured"] = numpy.inf
        parts = dask.dataframe.from_pandas(frame, npartitions=4)
        cases = [({}, 'A value is missing \\(NaN\\): the tested series .predicted. at row 6'),
                 ({"missing": "skip"}, "A value is infinite: the standard .measured. at row 151")]
        for options, message in cases:
            with self.subTest(options=options):
                with self.assertRaisesRegex(errscope.AnalysisError, message):
                    errscope.analyse("measured", "predicted", frame, **options)
                with self.assertRaisesRegex(errscope.AnalysisError, message):
                    errscope.dask.analyse(parts, "measured", "predicted", **options)
        # The errors of one observation overflow.
        wide = pandas.DataFrame({"s": numpy.linspace(1, 9, 60), "t": numpy.linspace(1.5, 9, 60),
                                 "u": numpy.linspace(1, 8, 60)})
        wide.loc[45, ["s", "u"]] = [1e308, -1e308]
        message = "standard - tested on row 46 is beyond the double-precision range"
        with self.assertRaisesRegex(errscope.AnalysisError, message):
            errscope.analyse("s", ["u", "t"], wide)
        with self.assertRaisesRegex(errscope.AnalysisError, message):
            errscope.dask.analyse(dask.dataframe.from_pandas(wide, npartitions=3), "s", ["u", "t"])
        few = dask.dataframe.from_pandas(pandas.DataFrame({"s": [1.0, numpy.nan, 2.0], "t": [1.5, 2.0, 2.5]}), 2)
        with self.assertRaisesRegex(errscope.AnalysisError, "at least 3 observations: the values hold 2 with every"):
            errscope.dask.analyse(few, "s", "t", missing="skip")
        for options, words in (({"agreement": True}, "Kendall's tau and Passing-Bablok need every pair"),
                               ({"precision": "single"}, "double precision only"),
                               ({"subject": "subject"}, "takes no subject=: the repeated-measures limits")):
            with self.subTest(options=options), self.assertRaisesRegex(ValueError, words):
                errscope.dask.analyse(parts, "measured", "other", **options)


    def test_sample_gives_the_agreement_measures_of_a_seeded_sample_and_says_so(self):
        frame = stations(900, 3, seed=6).drop(columns=["station", "subject"])
        parts = dask.dataframe.from_pandas(frame, npartitions=4)
        ours = errscope.dask.analyse(parts, "measured", "other", agreement=True, sample=250, seed=9)
        rows = numpy.sort(numpy.random.default_rng(9).choice(900, 250, replace=False))
        alone = errscope.analyse("measured", "other", frame.iloc[rows], agreement=True, seed=9)
        self.assertEqual(ours.agreement, alone.agreement)
        self.assertIn("the agreement measures are those of a random sample of 250 of the 900 rows (seed 9)",
                      ours.warnings[-1])
        self.assertWithinBound(ours, errscope.analyse("measured", "other", frame), skip=("agreement", "warnings"))
        with self.assertRaisesRegex(ValueError, "sample must be a whole number from 1 to the frame's 900 rows"):
            errscope.dask.analyse(parts, "measured", "other", agreement=True, sample=0)


# The whole frame's numbers against the analysis in memory: each sum of the
# merged analysis is compensated in scaled units, as the library's own, so
# the two differ by the rounding of the sums alone, a few units in the last
# place of the result (2.2e-16 each); 1e-12 leaves room for the t value and
# the factors applied after them.
WHOLE_FRAME_BOUND = 1e-12


def _members(result):
    """(path, value) of every member of a result, in the schema's order, intervals as their bounds."""
    for path, value in zip((m.path for m in errscope.members()), result._analysis.member_values()):
        if isinstance(value, errscope.Interval):
            yield path + ".lower", value.lower
            yield path + ".upper", value.upper
        else:
            yield path, value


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
