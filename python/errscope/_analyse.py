"""errscope.analyse: the caller's data as the arrays the analysis reads."""

import inspect
import math
import numbers
import operator
import os
import sys
from typing import NamedTuple

import numpy

from . import _errscope
from ._results import Results, grouped_results, result_of

# What the analysis reads in place: the rest is converted once, to float64.
_READ_IN_PLACE = (numpy.dtype(numpy.float64), numpy.dtype(numpy.float32))


def analyse(standard, tested, data=None, *, precision="double", normality_level=.05, level=.05,
            confidence=.95, proportion=.95, agreement=False, deming_ratio=1.0, missing="stop",
            threads=None, source=None, decision_levels=(), bootstrap=0, seed=1, deming="unweighted",
            difference="absolute", against="standard", subject=None, replicates="varying", by=None):
    """The analysis of a tested variable against a standard, as the command line runs it.

    standard, tested: arrays of numbers (numpy arrays, pandas Series,
        sequences), or with `data` the names of its columns.  A list of
        several tested series (or names) gives a Results list, one Result
        per series; one series gives one Result.
    data: a pandas DataFrame whose columns are named.  A column's field
        number is its position + 1, its name the column's name; bare arrays
        have no field number and are named "standard" and "tested" (a
        Series by its name).
    precision: "double" (the default, the accurate arithmetic) or "single"
        (the dialogue's arithmetic to the bit).  In single precision each
        float64 value is rounded once to single, where the command line
        rounds the text of the file once: a value that lies halfway between
        two floats may round otherwise than the command line's.  The values
        are their binary numbers; the command line decides ties, slopes and
        differences on a file's decimals written unless given
        --binary-values, which gives these results on the same data.
    normality_level, level, confidence, proportion, agreement,
    deming_ratio: as the command line's --normality-level, --level,
        --confidence, --proportion, --agreement and --deming-ratio.
    missing: a NaN (or a missing value of a Series) stops the analysis with
        "stop", the default; "skip" leaves its observation out, and
        left_out.first_lines counts the rows from 1.
    threads: how many threads the analysis runs on (None: one per core);
        the results have the same bits for every number.
    source: a name shown as the data file (the result's `file`), such as
        the path the frame was read from; none by default.
    decision_levels, bootstrap, seed, deming: as the command line's
        --decision-levels (a sequence of numbers), --bootstrap (0: none),
        --seed and --deming ("unweighted" or "weighted"); the first two
        need agreement=True.
    difference, against: as the command line's --difference
        ("absolute", "percent" or "ratio") and --against ("standard" or
        "mean").
    subject: the subject of each observation, for the limits of agreement
        of repeated measurements (agreement.repeated_measures): an array of
        labels beside the series (numbers or texts), or with `data` the
        name of its column; observations with the same label are one
        subject's.  None (the default): one pair per subject, no such limits.
    replicates: "varying" (the default: the subject's true value may change
        between its pairs) or "fixed" (one true value per subject).
    by: one analysis per group of observations, as the command line's --by:
        an array of the groups beside the series (texts or numbers), or
        with `data` the name of its column.  The groups are analysed in the
        order first seen, each on its own observations alone with the same
        options, and the answer is a GroupResults (see there): a group that
        cannot be analysed is a result whose `failure` says why, and a
        GroupFailureWarning names it, while the others go on.  A group is
        named by its value written as text: a text as it is, a whole number
        (or a float that is one, below 10**16) in digits, another number as
        the shortest decimal that reads back as it.  A missing group (NaN,
        None) stops the analysis, or with missing="skip" leaves its
        observations out of every group.

    float64 and float32 arrays that are contiguous are read in place, with
    no copy; any other numbers are converted once.  The interpreter is
    released while the analysis runs.  A failure raises AnalysisError (a
    ValueError; AnalysisMemoryError, also a MemoryError, when memory or
    threads ran out) with the command line's message.
    """
    # Several tested series: a list of column names, or of arrays (a list of numbers is one series).
    several = isinstance(tested, list) and (
        data is not None or not any(isinstance(t, (numbers.Number, str)) for t in tested))
    testeds = tested if several else [tested]
    if data is None:
        standard_series = _series(standard, "standard")
        tested_series = [_series(t, "tested") for t in testeds]
    else:
        standard_series = _column(data, standard)
        tested_series = [_column(data, t) for t in testeds]
    subjects = None if subject is None else _subject_numbers(
        subject if data is None or not isinstance(subject, (str, int)) else _column_values(data, subject))
    options = _options(precision=precision, normality_level=normality_level, level=level, confidence=confidence,
                       proportion=proportion, agreement=agreement, deming_ratio=deming_ratio, missing=missing,
                       threads=threads, decision_levels=decision_levels, bootstrap=bootstrap, seed=seed,
                       deming=deming, difference=difference, against=against, replicates=replicates)
    options["subjects"] = subjects
    source = "" if source is None else os.fspath(source)
    if by is not None:
        groups = _groups(by, data, len(standard_series[0]))
        return grouped_results(_errscope.analyse_groups(
            *standard_series, tested_series, options, source, groups.codes, groups.texts, groups.field,
            groups.name, None, []), dict(zip(groups.texts, groups.keys)), several)
    analyses = _errscope.analyse(*standard_series, tested_series, options, source)
    results = Results(result_of(analysis) for analysis in analyses)
    return results if several else results[0]


def _options(*, precision, normality_level, level, confidence, proportion, agreement, deming_ratio, missing,
             threads, decision_levels, bootstrap, seed, deming, difference, against, replicates):
    """The options as the native module takes them (its words checked there)."""
    return {"precision": str(precision), "normality_level": float(normality_level), "level": float(level),
            "confidence": float(confidence), "proportion": float(proportion), "agreement": bool(agreement),
            "deming_ratio": float(deming_ratio), "missing": str(missing), "threads": _threads(threads),
            "decision_levels": [float(x) for x in decision_levels], "bootstrap": _whole(bootstrap, "bootstrap"),
            "seed": _whole(seed, "seed"), "deming": str(deming), "difference": str(difference),
            "against": str(against), "replicates": str(replicates), "subjects": None}


# The keywords of analyse that are options of the analysis, with their defaults.
_OPTION_NAMES = ("precision", "normality_level", "level", "confidence", "proportion", "agreement", "deming_ratio",
                 "missing", "threads", "decision_levels", "bootstrap", "seed", "deming", "difference", "against",
                 "replicates")


def options_of(**given):
    """The options as the native module takes them from analyse's keywords, analyse's defaults
    for the others (for the faces that take the same keywords, errscope.dask)."""
    unknown = set(given) - set(_OPTION_NAMES)
    if unknown:
        raise TypeError(f"unexpected options: {', '.join(sorted(unknown))}")
    parameters = inspect.signature(analyse).parameters
    return _options(**{name: given.get(name, parameters[name].default) for name in _OPTION_NAMES})


def array_of(values):
    """The values as an array the analysis reads: in place where it can."""
    return _array(values)


def subject_numbers(labels):
    """The subjects' labels as uint32 numbers from 0 in the order first seen."""
    return _subject_numbers(labels)


class Groups(NamedTuple):
    """The observations' groups as the native module takes them."""

    codes: numpy.ndarray  # int64, each observation's index into texts (-1: no group)
    texts: list  # the groups' names, in the order first seen
    keys: list  # the groups' values, in the same order
    field: int  # the column's field number (0: an array)
    name: str


def _groups(by, data, n):
    """The groups of `by`: a column of `data` by name, or an array beside the series."""
    if data is not None and numpy.ndim(by) == 0:
        values, field, name = _column_values(data, by), data.columns.get_loc(by) + 1, str(by)
    else:
        values, field = by, 0
        name = getattr(by, "name", None) if _is_pandas_series(by) else None
        name = "by" if name is None else str(name)
        if numpy.ndim(values) != 1:
            raise ValueError(f"by must be one-dimensional, not of shape {numpy.shape(values)}")
    if len(values) != n:
        raise ValueError(f"by must give one group per observation ({n}), not {len(values)}")
    codes, keys, texts = group_codes(values)
    return Groups(codes, texts, keys, field, name)


def group_codes(values):
    """Each value's group from 0 in the order first seen (-1: missing), the groups' values and
    their texts; two values that read alike as text are refused."""
    import pandas
    codes, uniques = pandas.factorize(values if _is_pandas_series(values) else numpy.asarray(values),
                                      sort=False)
    texts = [_group_text(value) for value in uniques]
    keys = [_plain(value) for value in uniques]
    if len(set(texts)) != len(texts):
        seen = {}
        for key, text in zip(keys, texts):
            if text in seen:
                raise ValueError(f"by holds {seen[text]!r} and {key!r}, which read alike as the group {text!r}; "
                                 "give the groups as texts")
            seen[text] = key
    return numpy.ascontiguousarray(codes, dtype=numpy.int64), keys, texts


def _plain(value):
    """A numpy scalar as the Python value it holds."""
    return value.item() if isinstance(value, numpy.generic) else value


def _group_text(value):
    """A group's name: its value written as text."""
    if isinstance(value, str):
        return value
    if isinstance(value, bool):
        return str(value)
    if isinstance(value, numbers.Integral):
        return str(int(value))
    if isinstance(value, numbers.Real):
        number = float(value)
        if math.isfinite(number) and number.is_integer() and abs(number) < 1e16:
            return str(int(number))
        # The shortest decimal that reads back as the value in its own type (float32's, float64's).
        return str(value) if isinstance(value, numpy.floating) else repr(number)
    return str(value)


def _whole(value, name):
    count = operator.index(value)
    if not 0 <= count < 2**64:
        raise ValueError(f"{name} must be a whole number from 0, not {value!r}")
    return count


def _subject_numbers(labels):
    """The subjects' labels as numbers from 0 in the order they first appear (uint32)."""
    pandas = sys.modules.get("pandas")
    if _is_pandas_series(labels):
        codes, _ = pandas.factorize(labels)
        if (codes < 0).any():
            raise ValueError("a subject is missing (NaN or None)")
        return numpy.ascontiguousarray(codes, dtype=numpy.uint32)
    array = numpy.asarray(labels)
    if array.ndim != 1:
        raise ValueError(f"the subjects must be one-dimensional, not of shape {array.shape}")
    if array.dtype.kind == "f" and numpy.isnan(array).any():
        raise ValueError("a subject is missing (NaN)")
    if array.dtype.kind == "O" and any(v is None for v in array):
        raise ValueError("a subject is missing (None)")
    _, first, inverse = numpy.unique(array, return_index=True, return_inverse=True)
    order = numpy.empty_like(first)
    order[numpy.argsort(first)] = numpy.arange(len(first))
    return numpy.ascontiguousarray(order[inverse], dtype=numpy.uint32)


def _column_values(data, label):
    if not hasattr(data, "columns"):
        raise TypeError(f"data must be a pandas DataFrame, not {type(data).__name__}")
    position = data.columns.get_loc(label)
    if not isinstance(position, int):
        raise ValueError(f"the data have more than one column named {label!r}")
    return data.iloc[:, position]


def _threads(threads):
    if threads is None:
        return 0  # the library's "one per core"
    count = operator.index(threads)
    if not 1 <= count < 2**32:
        raise ValueError(f"threads must be a positive whole number or None, not {threads!r}")
    return count


def _series(values, default_name):
    """(array, field, name) of a bare array or Series."""
    name = getattr(values, "name", None) if _is_pandas_series(values) else None
    return _array(values), 0, default_name if name is None else str(name)


def _column(data, label):
    """(array, field, name) of the column `label` of the DataFrame `data`."""
    if not hasattr(data, "columns"):
        raise TypeError(f"data must be a pandas DataFrame, not {type(data).__name__}")
    position = data.columns.get_loc(label)  # a KeyError when it has no such column
    if not isinstance(position, int):
        raise ValueError(f"the data have more than one column named {label!r}")
    return _array(data.iloc[:, position]), position + 1, str(label)


def _is_pandas_series(values):
    pandas = sys.modules.get("pandas")  # a Series can only come from pandas once it is imported
    return pandas is not None and isinstance(values, pandas.Series)


def _array(values):
    """The values as an array the analysis reads: in place where it can."""
    if _is_pandas_series(values):
        values = _series_values(values)
    array = numpy.asarray(values)
    if array.ndim != 1:
        raise ValueError(f"a series must be one-dimensional, not of shape {array.shape}")
    if array.dtype in _READ_IN_PLACE and array.flags.c_contiguous:
        return array
    if array.dtype.kind in "iuf":
        return numpy.ascontiguousarray(array, dtype=numpy.float64)
    if array.dtype.kind == "O":
        return numpy.fromiter((_number(v) for v in array), dtype=numpy.float64, count=len(array))
    raise TypeError(f"a series must hold numbers, not {array.dtype}")


def _series_values(series):
    """A Series's values, without a copy where they are floats already; a missing value of a
    nullable or object column as NaN or None."""
    if isinstance(series.dtype, numpy.dtype) and series.dtype != object:
        return series.to_numpy()
    if series.dtype.kind in "iuf":
        return series.to_numpy(dtype=numpy.float64, na_value=numpy.nan)
    return series.to_numpy(dtype=object, na_value=None)


def _number(value):
    if value is None:
        return numpy.nan
    if isinstance(value, numbers.Real) and not isinstance(value, bool):
        return float(value)
    raise TypeError(f"a series must hold numbers, not {type(value).__name__} {value!r}")
