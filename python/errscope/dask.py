"""errscope.dask: the analysis of a Dask DataFrame on the cluster that holds it.

    >>> import errscope.dask
    >>> groups = errscope.dask.analyse(frame, "measured", "predicted", by="station")

With ``by=`` the frame is shuffled by group, so that each group's rows lie in
one partition, and the library analyses each partition's groups on the
worker that holds it; the client gathers the groups' results (without their
values and series: no figure, no sorted errors) in the order first seen.
Each group's result is errscope.analyse(..., by=)'s on the whole frame, to
the bit: every group is analysed on its own rows in the frame's order, and
its messages and left-out rows count the frame's rows from 1.

Without ``by=`` the frame is analysed as one, however large: each partition
gives its errors, Dask sorts each error series, and the library's merged
kernels (analysis/merged_analysis.h) give each sorted partition's sums,
merged in partition order, from which the library's steps make the result:
errscope.analyse's on the frame in memory within 1e-12 relative in every
number.

Dask is imported only when a function of this module is called, so the
package imports without it.
"""

import operator

import numpy

from . import _errscope
from . import _analyse
from ._results import GroupResults, Results, result_of, warn_failures

# The column that carries each row's place in the whole frame through the shuffle.
_ROW = "__errscope_row__"


def _dask():
    try:
        import dask
        import dask.dataframe
    except ImportError as missing:
        raise ImportError("errscope.dask needs Dask: install python3-dask and python3-distributed "
                          "(Debian's packages) or the dask package") from missing
    return dask


def analyse(ddf, standard, tested, by=None, *, subject=None, source=None, sample=None, **options):
    """errscope.analyse on a Dask DataFrame: the same arguments, given as its column names.

    standard, tested, subject, by: names of the frame's columns (tested may
        be a list of them, which gives a Results list for each group).
    options: analyse's keywords (precision, agreement, missing, …), as
        errscope.analyse takes them.
    sample: without by=, the agreement measures (agreement=True) of a
        random sample of this many of the frame's rows, drawn with the
        generator of numpy seeded by `seed` (1 by default) and analysed in
        memory; the result's warnings say so.

    With by=, a GroupResults equal to errscope.analyse(..., by=) on the whole
    frame computed in memory, group by group, to the bit.  Without by=, one
    analysis of the whole frame (a Result, or a Results list), in double
    precision, from sums merged over the partitions and the series sorted by
    Dask: errscope.analyse's on the frame in memory within 1e-12 relative in
    every number (its counts, verdicts and choices equal).  The agreement
    measures, which need every pair of observations, are refused there.  The
    results come without their values (no figure, no sorted_errors).
    """
    dask = _dask()
    several = isinstance(tested, list)
    testeds = tested if several else [tested]
    columns = list(ddf.columns)
    for name in [standard, *testeds] + ([] if by is None else [by]) + ([] if subject is None else [subject]):
        if name not in columns:
            raise KeyError(f"the frame has no column {name!r}")
    if by is None:
        return _whole_frame(ddf, standard, testeds, several, subject, source, sample, options, dask)
    if sample is not None:
        raise ValueError("sample= is for the whole frame's agreement measures; with by= each group's are computed")
    fields = {name: columns.index(name) + 1 for name in [standard, *testeds, by]}
    settings = _analyse.options_of(**options)
    kept = list(dict.fromkeys([standard, *testeds, by] + ([] if subject is None else [subject])))
    frame = _numbered(ddf[kept], dask)
    notes = []
    if settings["missing"] == "skip":
        frame, notes = _without_missing_groups(frame, by, dask)
    shuffled = frame.shuffle(on=by)
    parts = [dask.delayed(_analyse_partition)(part, standard, testeds, by, subject, fields, settings,
                                              "" if source is None else str(source), notes)
             for part in shuffled.to_delayed()]
    found = [group for part in dask.compute(*parts) for group in part]
    return _gathered(found, several)


def _numbered(frame, dask):
    """The frame with each row's place from 0 in the whole frame, _ROW."""
    lengths = dask.compute(frame.map_partitions(len))[0]
    starts = numpy.concatenate([[0], numpy.cumsum(numpy.asarray(lengths, dtype=numpy.uint64))[:-1]])

    def numbered(part, partition_info=None):
        start = starts[partition_info["number"]] if partition_info else 0
        return part.assign(**{_ROW: numpy.arange(len(part), dtype=numpy.uint64) + numpy.uint64(start)})

    meta = frame._meta.assign(**{_ROW: numpy.array([], dtype=numpy.uint64)})
    return frame.map_partitions(numbered, meta=meta)


def _without_missing_groups(frame, by, dask):
    """The rows whose group is missing left out before the shuffle, and the note every group's
    result carries of them, as the library writes it."""
    missing = frame[frame[by].isna()][_ROW]
    count, first = dask.compute(missing.count(), missing.nsmallest(10))
    notes = [] if count == 0 else [_errscope.ungrouped_note(int(count), sorted(int(r) for r in first))]
    return frame[~frame[by].isna()], notes


def _analyse_partition(part, standard, testeds, by, subject, fields, settings, source, notes):
    """On a worker: the library's analyses of the groups of one partition, each group's rows in
    the whole frame's order, as (text, value, failed, first row, analyses)."""
    part = part.sort_values(_ROW, kind="stable")
    rows = numpy.ascontiguousarray(part[_ROW].to_numpy(), dtype=numpy.uint64)
    standard_series = (_analyse.array_of(part[standard]), fields[standard], str(standard))
    tested_series = [(_analyse.array_of(part[t]), fields[t], str(t)) for t in testeds]
    options = dict(settings)
    options["subjects"] = None if subject is None else _analyse.subject_numbers(part[subject])
    codes, keys, texts = _analyse.group_codes(part[by])
    key_of = dict(zip(texts, keys))
    done = _errscope.analyse_groups(*standard_series, tested_series, options, source, codes, texts, fields[by],
                                    str(by), rows, notes)
    return [(text, key_of[text], failed, first, analyses) for text, failed, first, analyses in done]


def _gathered(found, several):
    """The partitions' groups in the order first seen in the whole frame."""
    found.sort(key=lambda group: group[3])
    seen = {}
    for text, key, *_ in found:
        if text in seen:
            raise ValueError(f"by holds {seen[text]!r} and {key!r}, which read alike as the group {text!r}; "
                             "give the groups as texts")
        seen[text] = key
    keys, texts, entries = [], [], []
    for text, key, _, _, analyses in found:
        results = Results(result_of(analysis) for analysis in analyses)
        keys.append(key)
        texts.append(text)
        entries.append(results if several else results[0])
    grouped = GroupResults(keys, texts, entries, several)
    warn_failures(grouped, stacklevel=4)
    return grouped


# Why the whole frame's analysis takes no agreement measures, and what to do.
_ALL_PAIRS = ("errscope.dask.analyse without by= does not compute the agreement measures: Kendall's tau and "
              "Passing-Bablok need every pair of observations, which no partition holds; analyse a random "
              "sample that fits in memory with errscope.analyse(ddf.sample(frac=...).compute(), ..., "
              "agreement=True), give sample=N to measure them on a seeded random sample of N rows, or give by= to "
              "measure each group's agreement")


def _raise(text):
    error = _errscope.AnalysisError(text)
    error.kind = "input"
    raise error


def _whole_frame(ddf, standard, testeds, several, subject, source, sample, options, dask):
    """One analysis of the whole frame per tested column, from the partitions' merged sums."""
    settings = _analyse.options_of(**options)
    if settings["precision"] != "double":
        raise ValueError("errscope.dask.analyse without by= analyses in double precision only: single precision "
                         "is the dialogue's arithmetic, which sums in one order on one machine")
    if subject is not None:
        raise ValueError("errscope.dask.analyse without by= takes no subject=: the repeated-measures limits need "
                         "each subject's pairs together; give by= the subjects' groups, or analyse in memory")
    if settings["agreement"] and sample is None:
        raise ValueError(_ALL_PAIRS)
    agreement = settings["agreement"]
    merged = dict(settings, agreement=False)
    columns = list(ddf.columns)
    labels = [(name, columns.index(name) + 1, str(name)) for name in [standard, *testeds]]
    frame = ddf[[standard, *testeds]]
    lengths = dask.compute(frame.map_partitions(len))[0]
    starts = numpy.concatenate([[0], numpy.cumsum(numpy.asarray(lengths, dtype=numpy.int64))[:-1]])
    parts = dask.persist(*[dask.delayed(_errors_of_part)(part, int(start), labels, merged)
                           for part, start in zip(frame.to_delayed(), starts)])
    summaries = dask.compute(*[dask.delayed(_summary)(part) for part in parts])
    for summary in summaries:
        if summary["value_failure"] is not None:
            _raise(summary["value_failure"][1])
    left_out = _merged_lines([summary["left_out"] for summary in summaries])
    kept = sum(summary["kept"] for summary in summaries)
    file = "" if source is None else str(source)
    if kept < 3:
        _errscope.refuse_too_few(kept, left_out, file, merged)
    sampled = _sampled(frame, lengths, starts, sample, settings["seed"], dask) if agreement else None
    results = Results()
    for k, tested in enumerate(labels[1:]):
        for summary in summaries:
            if summary["tested"][k]["failure"] is not None:
                _raise(summary["tested"][k]["failure"][1])
        zeros = _merged_lines([summary["tested"][k]["zeros"] for summary in summaries])
        absolute = _series_statistics(_sorted_series(parts, k, 0, dask), kept, merged, dask)
        percent_count = kept - zeros[0]
        percent = None
        if zeros[0] == 0 or percent_count >= 3:
            percent = _series_statistics(_sorted_series(parts, k, 1, dask), percent_count, merged, dask)
        empty = numpy.empty(0)
        analysis = _errscope.assemble_merged((empty, labels[0][1], labels[0][2]), (empty, tested[1], tested[2]),
                                             merged, file, absolute, percent, percent_count, left_out, zeros)
        if sampled is not None:
            from_sample = _analyse.analyse(standard, tested[0], sampled, source=source, **options)
            _errscope.carry_sampled_agreement(analysis, from_sample._analysis, len(sampled), int(sum(lengths)),
                                              settings["seed"])
        results.append(result_of(analysis))
    return results if several else results[0]


def _sampled(frame, lengths, starts, sample, seed, dask):
    """`sample` rows of the frame drawn at random with numpy's generator seeded by `seed`, in row
    order, gathered as one pandas DataFrame."""
    import pandas
    rows = int(sum(lengths))
    count = operator.index(sample)
    if not 0 < count <= rows:
        raise ValueError(f"sample must be a whole number from 1 to the frame's {rows} rows, not {sample!r}")
    chosen = numpy.sort(numpy.random.default_rng(seed).choice(rows, count, replace=False))
    pieces = []
    for part, start, length in zip(frame.to_delayed(), starts, lengths):
        local = chosen[(chosen >= start) & (chosen < start + length)] - start
        if len(local):
            pieces.append(dask.delayed(_rows_of)(part, local))
    return pandas.concat(dask.compute(*pieces), ignore_index=True)


def _rows_of(part, positions):
    return part.iloc[positions]


def _merged_lines(parts):
    """(count, first rows) of the parts' left-out rows, in the parts' order."""
    count = sum(part[0] for part in parts)
    lines = [line for part in parts for line in part[1]][:_errscope.LINES_KEPT]
    return count, lines


def _errors_of_part(part, start, labels, settings):
    """On a worker: the errors of one partition of the inputs (rows from `start`)."""
    def series(name, field, text):
        return numpy.ascontiguousarray(_analyse.array_of(part[name]), dtype=numpy.float64), field, text
    standard, *tested = [series(*label) for label in labels]
    return _errscope.errors_of_part(standard, tested, settings, start)


def _summary(part):
    return {"value_failure": part["value_failure"], "left_out": part["left_out"],
            "kept": part["kept"],
            "tested": [{"zeros": zeros, "failure": failure} for _, _, zeros, failure in part["tested"]]}


def _errors_frame(part, k, which):
    import pandas
    return pandas.DataFrame({"e": part["tested"][k][which]})


def _sorted_series(parts, k, which, dask):
    """Series `which` (0 absolute, 1 percent) of tested column k, sorted as a whole by Dask, as its
    partitions with the rank of each one's first value."""
    import dask.dataframe
    import pandas
    meta = pandas.DataFrame({"e": numpy.empty(0)})
    errors = dask.dataframe.from_delayed([dask.delayed(_errors_frame)(part, k, which) for part in parts],
                                         meta=meta, verify_meta=False)
    ordered = errors.sort_values("e")
    pieces = dask.persist(*[dask.delayed(_values)(piece) for piece in ordered.to_delayed()])
    lengths = dask.compute(*[dask.delayed(len)(piece) for piece in pieces])
    firsts = numpy.concatenate([[0], numpy.cumsum(numpy.asarray(lengths, dtype=numpy.int64))[:-1]])
    return [(piece, int(first), int(length)) for piece, first, length in zip(pieces, firsts, lengths)]


def _values(frame):
    return numpy.ascontiguousarray(frame["e"].to_numpy(), dtype=numpy.float64)


def _series_statistics(pieces, count, settings, dask):
    """The merged numbers of one sorted error series, as assemble_merged takes them."""
    delayed = dask.delayed
    scale = _errscope.merged_scale(list(dask.compute(*[delayed(_kernel)("part_largest", p) for p, _, _ in pieces])))
    total = _errscope.merge_sums(list(dask.compute(
        *[delayed(_kernel)("part_scaled_sum", p, scale) for p, _, _ in pieces])))
    first, last = _errscope.trimmed_ends(count)
    ends = dask.compute(_at_rank_delayed(pieces, first, dask), _at_rank_delayed(pieces, last, dask))
    moments = (count, scale, total[0], total[1], _errscope.trimmed_scale(*ends))
    sums = _errscope.merge_centred(list(dask.compute(
        *[delayed(_kernel)("part_centred_sums", p, start, moments) for p, start, _ in pieces])))
    r, no_spread = _errscope.merged_correlation(sums)
    free = _errscope.distribution_free(count, r, no_spread, settings)
    jackknife = 0.0
    if free:
        squares = sums[0] + sums[1]
        parts = dask.compute(*[delayed(_kernel)("part_jackknife_sums", p, start, moments, squares)
                               for p, start, _ in pieces])
        corrections = _errscope.merge_sums([part[0] for part in parts])
        refitted = [(j, value) for part in parts for j, value in zip(part[1], part[2])]
        refitted_squares = []
        for j, value in refitted:
            pair = _errscope.merge_sums(list(dask.compute(
                *[delayed(_kernel)("part_leave_one_out", p, start, moments, j, value) for p, start, _ in pieces])))
            refitted_squares.append(pair[0] + pair[1])
        jackknife = _errscope.merged_jackknife(moments, squares, corrections, [v for _, v in refitted],
                                               refitted_squares)
    return moments, sums, free, jackknife


def _kernel(name, *arguments):
    """A kernel of the native module, by name (a task's function must pickle by reference)."""
    return getattr(_errscope, name)(*arguments)


def _at_rank_delayed(pieces, rank, dask):
    for piece, first, length in pieces:
        if first <= rank < first + length:
            return dask.delayed(operator.getitem)(piece, rank - first)
    raise IndexError(rank)
