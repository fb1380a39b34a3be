"""analyse(by=): one analysis per group through the library, against the
command line's --by (its JSON byte for byte, its page but for the file's
checksum) and against analyse on each group's rows alone; a failing group
among good ones, missing groups, groups given as numbers."""

import os
import pickle
import re
import shutil
import subprocess
import tempfile
import unittest
import warnings

import numpy
import pandas

import errscope
from command_line import EXAMPLES, PROGRAM, run, several_tested

STATIONS = os.path.join(EXAMPLES, "stations.csv")


def run_grouped(args, folder):
    """The command line's output for a grouped run, which ends with 3 when a group fails; its
    values taken as binary numbers, as the binding takes its arrays."""
    done = subprocess.run([PROGRAM, "-q", "--binary-values", *args], cwd=folder,
                          capture_output=True, text=True, check=False)
    if done.returncode not in (0, 3):
        raise AssertionError(f"errscope {' '.join(args)} failed: {done.stderr}")
    return done.stdout


def own_rows(frame, column, value):
    return frame[frame[column] == value]


class AgainstTheCommandLine(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.frame = pandas.read_csv(STATIONS)

    def test_json_and_csv_are_the_command_lines_with_by(self):
        for options, flags in (({}, []), ({"agreement": True}, ["--agreement"]),
                               ({"precision": "single"}, ["--precision", "single"])):
            with self.subTest(flags=flags), warnings.catch_warnings():
                warnings.simplefilter("ignore", errscope.GroupFailureWarning)
                groups = errscope.analyse("measured", "predicted", self.frame, by="station", source=STATIONS,
                                          **options)
                args = ["-s", "measured", "-t", "predicted", "--by", "station", *flags, STATIONS]
                self.assertEqual(groups.to_json(), run_grouped([*args[:-1], "--format", "json", STATIONS],
                                                               self.folder))
                self.assertEqual(groups.to_csv(), run_grouped([*args[:-1], "--format", "csv", STATIONS], self.folder))

    def test_the_page_is_the_command_lines_but_for_the_files_checksum(self):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", errscope.GroupFailureWarning)
            groups = errscope.analyse("measured", "predicted", self.frame, by="station", source=STATIONS)
        page = run_grouped(["-s", "measured", "-t", "predicted", "--by", "station", "--format", "html", STATIONS],
                           self.folder)
        ours = groups._repr_html_()
        self.assertEqual(ours.count("<svg"), page.count("<svg"))
        self.assertGreater(ours.count("<svg"), 0)
        # The page names the file's SHA-256 (64 hexadecimal digits); arrays have none.
        digest = re.search(r"\b[0-9a-f]{64}\b", page).group(0)
        self.assertNotIn(digest, ours)
        self.assertEqual(self._without_checksum(ours), self._without_checksum(page.replace(digest, "")))

    @staticmethod
    def _without_checksum(page):
        # The checksum's row, whatever it holds; and the numbers of the figures'
        # surfaces, which the drawing library counts over the process's life.
        page = re.sub(r"<tr>(?:(?!</tr>).)*SHA-256(?:(?!</tr>).)*</tr>\n", "", page, flags=re.S)
        return re.sub(r"surface\d+", "surface", page)

    def test_one_result_has_the_command_lines_page(self):
        path = os.path.join(self.folder, "trees.csv")
        shutil.copy(os.path.join(EXAMPLES, "trees.csv"), path)
        trees = pandas.read_csv(path)
        result = errscope.analyse("volume", "predicted", trees, source="trees.csv")
        page = run(["-s", "volume", "-t", "predicted", "--binary-values", "--format", "html", "trees.csv"], self.folder)
        digest = re.search(r"\b[0-9a-f]{64}\b", page).group(0)
        self.assertEqual(self._without_checksum(result._repr_html_()),
                         self._without_checksum(page.replace(digest, "")))


class AgainstEachGroupAlone(unittest.TestCase):
    def test_every_member_is_the_groups_own_analysis(self):
        columns = several_tested(90, seed=3)
        frame = pandas.DataFrame(columns)
        frame["lot"] = numpy.random.default_rng(5).choice([3, 1, 2], len(frame))
        for options in ({}, {"agreement": True, "precision": "single"}, {"agreement": True, "bootstrap": 50}):
            with self.subTest(options=options):
                groups = errscope.analyse("standard", ["normal", "skewed"], frame, by="lot", **options)
                self.assertEqual(groups.keys(), [int(v) for v in pandas.unique(frame["lot"])])
                for lot, results in groups.items():
                    alone = errscope.analyse("standard", ["normal", "skewed"], own_rows(frame, "lot", lot),
                                             **options)
                    for grouped, own in zip(results, alone):
                        self.assertEqual(grouped.group, str(lot))
                        self.assertEqual((grouped.by.field, grouped.by.name), (5, "lot"))
                        self.assertEqual(_analysis_members(grouped), _analysis_members(own))
                        numpy.testing.assert_array_equal(grouped.sorted_errors.absolute, own.sorted_errors.absolute)

    def test_the_same_bits_on_one_thread_and_on_four(self):
        random = numpy.random.default_rng(9)
        standard = random.normal(50, 10, 20000)
        tested = standard + random.normal(0.5, 2, 20000)
        groups = random.integers(0, 300, 20000)
        one = errscope.analyse(standard, tested, by=groups, threads=1)
        four = errscope.analyse(standard, tested, by=groups, threads=4)
        self.assertEqual(one.to_json(), four.to_json())


def _analysis_members(result):
    # Every member but those naming the group.
    return {name: value for name, value in result.__dict__.items() if name not in ("group", "by", "_analysis")}


class FailuresAndMissingGroups(unittest.TestCase):
    def test_a_group_too_small_fails_alone_with_its_reason(self):
        standard = numpy.arange(1.0, 13.0)
        tested = standard + numpy.array([.3, -.2, .1, .4, -.1, .2, .3, -.3, .5, .1, .2, .9])
        by = numpy.array(["north"] * 5 + ["tiny"] * 2 + ["south"] * 5)
        with self.assertWarnsRegex(errscope.GroupFailureWarning, "group 'tiny': .*observations"):
            groups = errscope.analyse(standard, tested, by=by)
        self.assertEqual(groups.keys(), ["north", "tiny", "south"])
        self.assertEqual(list(groups.failed), ["tiny"])
        self.assertIsNone(groups["north"].failure)
        self.assertIsNone(groups["tiny"].absolute.bias)
        self.assertRegex(groups["tiny"].failure, "observations")
        self.assertEqual(groups["south"].observations, 5)
        with self.assertRaisesRegex(errscope.AnalysisError, "No figure"):
            groups["tiny"].figure(os.path.join(tempfile.mkdtemp(), "tiny.svg"))
        self.assertIn("No figure: the group was not analysed.", groups.to_html())

    def test_a_missing_group_stops_or_is_left_out(self):
        standard = numpy.arange(1.0, 11.0)
        tested = standard + numpy.linspace(-.5, .5, 10)
        by = pandas.Series(["a", "b", "a", "b", None, "a", "b", "a", "b", "a"])
        with self.assertRaisesRegex(errscope.AnalysisError, 'A group is missing: the group "by" at row 5'):
            errscope.analyse(standard, tested, by=by)
        groups = errscope.analyse(standard, tested, by=by, missing="skip")
        self.assertEqual([r.observations for r in groups], [5, 4])
        self.assertEqual(groups["a"].warnings, ("1 observation without a group left out: row 5",))

    def test_a_missing_value_in_a_group_names_its_row(self):
        standard = numpy.arange(1.0, 11.0)
        tested = standard + numpy.linspace(-.5, .5, 10)
        standard[6] = numpy.nan
        groups = errscope.analyse(standard, tested, by=[1, 2] * 5, missing="skip")
        self.assertEqual(groups[1].left_out.first_lines, (7,))


class GroupValues(unittest.TestCase):
    def test_numbers_are_named_by_their_digits_and_found_by_value_or_text(self):
        standard = numpy.arange(1.0, 19.0)
        tested = standard + numpy.tile([.1, -.2, .3], 6)
        cases = [(numpy.repeat([2.5, 1.0, 1e20], 6), [2.5, 1.0, 1e20], ["2.5", "1", "1e+20"]),
                 (numpy.repeat(numpy.float32([0.1, 7, 3]), 6), [numpy.float32(0.1).item(), 7.0, 3.0],
                  ["0.1", "7", "3"]),
                 (pandas.Categorical(numpy.repeat(["z", "y", "x"], 6)), ["z", "y", "x"], ["z", "y", "x"]),
                 (numpy.repeat([True, False, True], 6), [True, False], ["True", "False"])]
        for by, keys, texts in cases:
            with self.subTest(by=by[:1]):
                groups = errscope.analyse(standard, tested, by=by)
                self.assertEqual(groups.keys(), keys)
                self.assertEqual([r.group for r in groups], texts)
                for key, text in zip(keys, texts):
                    self.assertIs(groups[key], groups[text])
        with self.assertRaisesRegex(KeyError, "no group 4"):
            errscope.analyse(standard, tested, by=numpy.repeat([1, 2, 3], 6))[4]

    def test_values_that_read_alike_are_refused(self):
        by = numpy.array([1, "1"] * 5, dtype=object)
        with self.assertRaisesRegex(ValueError, "read alike as the group '1'"):
            errscope.analyse(numpy.arange(10.0), numpy.arange(10.0) + 1, by=by)

    def test_by_of_another_length_is_refused(self):
        with self.assertRaisesRegex(ValueError, r"one group per observation \(10\), not 9"):
            errscope.analyse(numpy.arange(10.0), numpy.arange(10.0) + 1, by=["a"] * 9)


class Pickled(unittest.TestCase):
    def test_a_pickled_result_carries_every_member(self):
        columns = several_tested(60, seed=4)
        frame = pandas.DataFrame(columns)
        frame["subject"] = numpy.arange(60) // 3
        frame["site"] = numpy.arange(60) % 2
        standard = frame["standard"].copy()
        standard[7] = numpy.nan
        frame["standard"] = standard
        groups = errscope.analyse("standard", ["normal", "proportional"], frame, agreement=True, bootstrap=30,
                                  decision_levels=[40, 80], subject="subject", missing="skip", by="site")
        copy = pickle.loads(pickle.dumps(groups))
        self.assertEqual(copy.to_json(), groups.to_json())
        self.assertEqual(copy.to_csv(), groups.to_csv())
        self.assertEqual(copy[0][1], groups[0][1])
        self.assertIsNone(copy[0][0].sorted_errors.absolute)

    def test_bytes_from_elsewhere_are_refused(self):
        result = errscope.analyse(numpy.arange(10.0), numpy.arange(10.0) + 1)
        state = result._analysis.__getstate__()
        for broken in (state[:-1], state + b"\0", b"x" * len(state)):
            with self.subTest(size=len(broken)), self.assertRaisesRegex(errscope.AnalysisError,
                                                                        "Not a result's state"):
                type(result._analysis).__new__(type(result._analysis)).__setstate__(broken)


if __name__ == "__main__":
    unittest.main()
