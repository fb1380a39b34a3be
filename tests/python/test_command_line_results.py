"""The Python results are the command line's: on the example and on files of
our own, in both precisions, with the agreement measures, several tested
fields and missing values skipped, the dataclasses hold the command line's
JSON member by member, to_json(), to_csv() and the wide frame are its JSON
and CSV, and a result's repr is its screen format."""

import dataclasses
import io
import json
import os
import shutil
import tempfile
import unittest

import numpy
import pandas

import command_line
import errscope

# name, data file, standard, tested fields, the command line's options, analyse's.
CASES = [
    ("trees", "trees.csv", "volume", ["predicted"], [], {}),
    ("trees, single", "trees.csv", "volume", ["predicted"], ["--precision", "single"], {"precision": "single"}),
    ("trees, agreement", "trees.csv", "volume", ["predicted"], ["--agreement"], {"agreement": True}),
    ("trees, every level", "trees.csv", "volume", ["girth"],
     ["--normality-level", ".01", "--level", ".1", "--confidence", ".99", "--proportion", ".9"],
     {"normality_level": .01, "level": .1, "confidence": .99, "proportion": .9}),
    ("several tested", "several.csv", "standard", ["normal", "skewed", "proportional"], [], {}),
    ("several tested, single, agreement", "several.csv", "standard", ["normal", "skewed", "proportional"],
     ["--precision", "single", "--agreement", "--deming-ratio", "2.5"],
     {"precision": "single", "agreement": True, "deming_ratio": 2.5}),
    ("missing values skipped", "missing.csv", "standard", ["normal", "skewed"],
     ["--missing", "skip", "--agreement"], {"missing": "skip", "agreement": True}),
    ("missing values skipped, single", "missing.csv", "standard", ["skewed"],
     ["--missing", "skip", "--precision", "single"], {"missing": "skip", "precision": "single"}),
    ("a standard of 0", "zeros.csv", "standard", ["normal"], ["--agreement"], {"agreement": True}),
    ("percent of the mean, a standard of 0", "zeros.csv", "standard", ["normal"],
     ["--agreement", "--difference", "percent", "--against", "mean"],
     {"agreement": True, "difference": "percent", "against": "mean"}),
    ("ratios, single", "several.csv", "standard", ["skewed"],
     ["--agreement", "--difference", "ratio", "--precision", "single"],
     {"agreement": True, "difference": "ratio", "precision": "single"}),
]


def setUpModule():
    global folder
    folder = tempfile.mkdtemp(prefix="errscope-python-")
    shutil.copy(os.path.join(command_line.EXAMPLES, "trees.csv"), folder)
    command_line.write_table(os.path.join(folder, "several.csv"), command_line.several_tested())
    command_line.write_table(os.path.join(folder, "missing.csv"), command_line.with_missing())
    command_line.write_table(os.path.join(folder, "zeros.csv"), command_line.with_zero_standards())


def tearDownModule():
    shutil.rmtree(folder)


def read(file):
    # round_trip: each number the double its text names, as the command line reads it.
    return pandas.read_csv(os.path.join(folder, file), float_precision="round_trip")


def lines_as_rows(document):
    """The command line's JSON with the file lines it names as the rows of the
    frame (the files have one heading line), and whether it names any."""
    named = False
    for analysis in document if isinstance(document, list) else [document]:
        for left_out in (analysis["left_out"], analysis["percent_left_out"]):
            named = named or bool(left_out["first_lines"])
            left_out["first_lines"] = [line - 1 for line in left_out["first_lines"]]
    return document, named


class SameAsTheCommandLine(unittest.TestCase):
    def assert_holds(self, value, expected, single, where):
        """A dataclass (or value) holds the parsed JSON `expected`, exactly."""
        if dataclasses.is_dataclass(value):
            self.assertIsInstance(expected, dict, where)
            self.assertEqual([f.name for f in dataclasses.fields(value)], list(expected), where)
            for key, member in expected.items():
                self.assert_holds(getattr(value, key), member, single, f"{where}.{key}")
        elif isinstance(value, tuple):  # an interval or a list
            self.assertIsInstance(expected, list, where)
            self.assertEqual(len(value), len(expected), where)
            for k, (item, member) in enumerate(zip(value, expected)):
                self.assert_holds(item, member, single, f"{where}[{k}]")
        elif isinstance(expected, float) or isinstance(value, (float, numpy.float32)):
            self.assertIsInstance(value, numpy.float32 if single else float, where)
            self.assertEqual(value, numpy.float32(expected) if single else expected, where)
        else:
            self.assertIs(type(value), type(expected), where)
            self.assertEqual(value, expected, where)

    def test_every_case(self):
        for name, file, standard, tested, options, keywords in CASES:
            with self.subTest(name):
                # The values as their binary numbers, as the package takes a frame's doubles.
                fields = ["-s", standard, "-t", ",".join(tested), "--binary-values", *options, file]
                expected_json = command_line.run(["--format", "json", *fields], folder)
                expected_csv = command_line.run(["--format", "csv", *fields], folder)
                several = len(tested) > 1
                results = errscope.analyse(standard, tested if several else tested[0], read(file),
                                           source=file, **keywords)
                self.assertIsInstance(results, errscope.Results if several else errscope.Result)
                single = keywords.get("precision") == "single"
                expected, lines_named = lines_as_rows(json.loads(expected_json))
                for k, result in enumerate(results if several else [results]):
                    self.assert_holds(result, expected[k] if several else expected, single, name)
                if lines_named:
                    self.assertEqual(json.loads(results.to_json()), expected)
                else:
                    self.assertEqual(results.to_json(), expected_json)
                    self.assertEqual(results.to_csv(), expected_csv)
                    screen = command_line.run(["--format", "screen", *fields], folder)
                    self.assertEqual(repr(results), screen.rstrip("\n"))
                self.assert_wide_frame_holds(results.to_frame("wide"), expected_csv, single, lines_named)
                self.assert_long_frame_holds(results.to_frame("long"), expected if several else [expected],
                                             single)

    def assert_wide_frame_holds(self, frame, csv, single, lines_named):
        expected = pandas.read_csv(io.StringIO(csv), keep_default_na=False, dtype=str)
        self.assertEqual(list(frame.columns), list(expected.columns))
        for column in expected.columns:
            if lines_named and column.endswith("_lines"):
                continue
            for row, text in enumerate(expected[column]):
                value = frame[column][row]
                where = f"{column}, row {row}"
                if isinstance(value, str):
                    self.assertEqual(value, text, where)
                elif text == "":
                    self.assertTrue(pandas.isna(value), where)
                elif frame[column].dtype.kind == "f":
                    self.assertEqual(frame[column].dtype, numpy.float32 if single else numpy.float64, where)
                    self.assertEqual(value, (numpy.float32 if single else float)(text), where)
                elif text in ("TRUE", "FALSE"):
                    self.assertEqual(bool(value), text == "TRUE", where)
                else:
                    self.assertEqual(str(value), text, where)

    def assert_long_frame_holds(self, frame, documents, single):
        def flat(document, prefix=""):
            for key, member in document.items():
                if isinstance(member, dict):
                    yield from flat(member, prefix + key + ".")
                else:
                    yield prefix + key, member

        expected = [(k, path, member) for k, document in enumerate(documents) for path, member in flat(document)]
        self.assertEqual(list(frame.columns), ["analysis", "member", "value"])
        self.assertEqual([(k, path) for k, path, _ in expected], list(zip(frame["analysis"], frame["member"])))
        for (k, path, member), value in zip(expected, frame["value"]):
            self.assert_holds(value, member, single, f"analysis {k}, {path}")


class Failures(unittest.TestCase):
    def test_a_failure_carries_the_command_line_message(self):
        """The analysis's own failures read as the command line's, a row where it names a line."""
        path = os.path.join(folder, "overflow.csv")
        for precision, big in (("double", 1e308), ("single", 3e38)):
            with self.subTest(precision):
                command_line.write_table(path, {"s": [3.0, big, 5.0], "t": [4.0, -big, 6.0]})
                expected = command_line.failure(["-s", "s", "-t", "t", "--precision", precision, path], folder)
                with self.assertRaises(errscope.AnalysisError) as caught:
                    errscope.analyse("s", "t", read(path), precision=precision)
                self.assertEqual(caught.exception.kind, "arithmetic")
                self.assertEqual(str(caught.exception), expected.replace("on line 3", "on row 2"))
                self.assertIsInstance(caught.exception, ValueError)

    def test_refusals_are_analysis_errors_of_input(self):
        """Options and values the analysis cannot take, with its message."""
        values = numpy.array([1.0, 3.0, 5.0, 7.0])
        for keywords, message in [
            ({"deming_ratio": -1}, "The Deming ratio must be a positive number: not -1"),
            ({"level": 2}, "The two-sided level must lie between 0 and 1 (0 or less gives .05): not 2"),
            ({"confidence": .8}, "The tolerance confidence must be one of"),
            ({"threads": 5000}, "At most 1024 threads: not 5000"),
        ]:
            with self.subTest(message), self.assertRaises(errscope.AnalysisError) as caught:
                errscope.analyse(values, values + 1, **keywords)
            self.assertTrue(str(caught.exception).startswith(message), str(caught.exception))
            self.assertEqual(caught.exception.kind, "input")
        with self.assertRaisesRegex(errscope.AnalysisError, r"^A value is missing \(NaN\): the tested series "
                                                            r"'tested' at row 2; skipping"):
            errscope.analyse(values, [1.0, numpy.nan, 2.0, 3.0])
        with self.assertRaisesRegex(errscope.AnalysisError, "^An analysis needs at least 3 observations"):
            errscope.analyse([1.0, 2.0], [1.5, 2.5])


class SinglePrecisionRounding(unittest.TestCase):
    def test_only_a_text_just_beyond_halfway_between_two_floats_reads_otherwise(self):
        """The command line rounds the text once to single; the package rounds the
        double pandas read, which for this text is exactly halfway (1 + 2**-24)."""
        path = os.path.join(folder, "halfway.csv")
        for first, same in (("1.000000059604644775390625000001", False), ("1.00000006", True)):
            with self.subTest(first):
                with open(path, "w", encoding="utf-8") as table:
                    table.write(f"s,t\n{first},1\n2,2.5\n3,3.25\n4,4\n")
                expected = command_line.run(["-s", "s", "-t", "t", "--precision", "single", "--format", "json",
                                             path], folder)
                result = errscope.analyse("s", "t", read(path), precision="single", source=path)
                self.assertEqual(result.to_json() == expected, same)


if __name__ == "__main__":
    unittest.main()
