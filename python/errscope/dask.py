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

Dask is imported only when a function of this module is called, so the
package imports without it.
"""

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


def analyse(ddf, standard, tested, by=None, *, subject=None, source=None, **options):
    """errscope.analyse on a Dask DataFrame: the same arguments, given as its column names.

    standard, tested, subject, by: names of the frame's columns (tested may
        be a list of them, which gives a Results list for each group).
    options: analyse's keywords (precision, agreement, missing, …), as
        errscope.analyse takes them.

    With by=, a GroupResults equal to errscope.analyse(..., by=) on the whole
    frame computed in memory, group by group, to the bit; each result comes
    without its values (no figure, no sorted_errors).  Without by=, the
    analysis of the whole frame as one is not yet available and is refused
    (the manual says what to do).
    """
    dask = _dask()
    if by is None:
        raise NotImplementedError(
            "errscope.dask.analyse without by= (one analysis of a frame larger than one machine) is not "
            "available yet: give by= for one analysis per group on the cluster, or analyse a frame that fits "
            "in memory with errscope.analyse(frame.compute(), ...)")
    several = isinstance(tested, list)
    testeds = tested if several else [tested]
    columns = list(ddf.columns)
    for name in [standard, *testeds, by] + ([] if subject is None else [subject]):
        if name not in columns:
            raise KeyError(f"the frame has no column {name!r}")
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
