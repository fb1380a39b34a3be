"""The result types, made at import from the library's schema.

Each JSON object of the command line's result is a frozen dataclass whose
fields are the object's keys, in the schema's order: ``result.absolute.bias``
is the JSON's ``absolute.bias``.  No member is named here; a member added to
the schema appears in the dataclasses, ``to_json()`` and both frames with no
edit of this package.
"""

import dataclasses
import keyword
import operator
import os
import re
from typing import NamedTuple, Optional, Union

import numpy

from . import _errscope
from ._errscope import Interval


class Member(NamedTuple):
    """One member of the result's schema."""

    path: str  # its JSON keys joined by "."; "" for a member in CSV only
    columns: tuple  # its CSV columns (none for a member in JSON only)
    type: str  # number, whole, text, truth, interval, wholes, texts, numbers or intervals
    meaning: str


_MEMBERS = tuple(Member(path, tuple(columns), type_, meaning)
                 for path, columns, type_, meaning in _errscope.members())
_GROUPS = tuple(_errscope.optional_groups())


def members():
    """The result's members, in the schema's order."""
    return _MEMBERS


# A number in the analysis's precision: a float, or in single precision a
# numpy.float32 holding the single value itself.
Number = Union[float, numpy.float32]
_VALUE_TYPES = {
    "number": Optional[Number],
    "whole": Optional[int],
    "text": Optional[str],
    "truth": Optional[bool],
    "interval": Optional[Interval],
    "wholes": tuple,
    "texts": tuple,
    "numbers": Optional[tuple],
    "intervals": Optional[tuple],
}


class SortedErrors(NamedTuple):
    """An analysis's error series as read-only numpy arrays over its own memory.

    ``absolute`` holds the errors standard − tested sorted ascending,
    ``percent`` the same as percentages of the standard (empty when the
    percent series is not defined), ``scores`` the normal scores of the
    sorted absolute errors.  float32 in single precision, float64 in double.
    """

    absolute: numpy.ndarray
    percent: numpy.ndarray
    scores: numpy.ndarray


def _field_name(key):
    name = re.sub(r"\W", "_", key)
    return name + "_" if keyword.iskeyword(name) or name[:1].isdigit() else name


def _class_name(path):
    return "".join(part.capitalize() for part in re.split(r"[._]", path)) or "Result"


class _Object:
    """A JSON object of the schema: its members' indexes and its objects."""

    def __init__(self, path):
        self.path = path
        self.items = {}  # key: a member's index, or an _Object
        self.cls = None
        self.group = _GROUPS.index(path) if path in _GROUPS else None

    def objects(self, group=None):
        """This object and those below it, each after the objects it holds, with
        the optional group each lies in (None: none)."""
        group = self.group if self.group is not None else group
        for item in self.items.values():
            if isinstance(item, _Object):
                yield from item.objects(group)
        yield self, group


def _schema_tree():
    root = _Object("")
    for index, member in enumerate(_MEMBERS):
        if not member.path:
            continue
        keys = member.path.split(".")
        node = root
        for depth in range(1, len(keys)):
            node = node.items.setdefault(keys[depth - 1], _Object(".".join(keys[:depth])))
        node.items[keys[-1]] = index
    return root


def _fields_of(node):
    fields = []
    for key, item in node.items.items():
        if isinstance(item, _Object):
            _make_classes(item)
            kind = Optional[item.cls] if item.group is not None else item.cls
            fields.append((_field_name(key), kind, dataclasses.field(metadata={"path": item.path})))
        else:
            member = _MEMBERS[item]
            metadata = {"path": member.path, "meaning": member.meaning, "columns": member.columns}
            fields.append((_field_name(key), _VALUE_TYPES[member.type], dataclasses.field(metadata=metadata)))
    return fields


def _docstring(node):
    lines = [f"The result's {node.path or 'top level'}, as the command line's JSON holds it:", ""]
    for key, item in node.items.items():
        meaning = ("an object" if isinstance(item, _Object) else _MEMBERS[item].meaning)
        lines.append(f"{_field_name(key)}: {meaning}")
    return "\n".join(lines)


def _make_classes(node):
    node.cls = dataclasses.make_dataclass(_class_name(node.path), _fields_of(node), frozen=True,
                                          namespace={"__doc__": _docstring(node)})
    node.cls.__module__ = "errscope"


class _Analysed:
    """What every result does beyond holding its members."""

    __slots__ = ()

    def to_json(self):
        """The command line's JSON of this analysis, byte for byte."""
        return _errscope.json_document([self._analysis])

    def to_csv(self):
        """The command line's CSV of this analysis: its heading and its row."""
        return _errscope.csv_document([self._analysis])

    def to_frame(self, form="long"):
        """A pandas DataFrame: "long", one row per member, or "wide", the CSV's columns."""
        return Results([self]).to_frame(form)

    @property
    def sorted_errors(self):
        """The sorted error series and their normal scores (SortedErrors)."""
        return SortedErrors(*self._analysis.sorted_errors())

    def figure(self, path, *, width=None, height=None):
        """Draws the command line's figure into `path` (.svg, .pdf or .png).

        Its size is the command line's default unless width and height (in
        pixels) are given.  The figure draws the agreement measures' lines;
        a result analysed without them is analysed again with them.
        """
        path = os.fspath(path)
        document = self._analysis.figure(path, width, height)
        with open(path, "wb") as figure_file:
            figure_file.write(document)

    def __repr__(self):
        return _errscope.screen_document([self._analysis]).rstrip("\n")


_ROOT = _schema_tree()
_ROOT.cls = dataclasses.make_dataclass("Result", _fields_of(_ROOT), bases=(_Analysed,), frozen=True, repr=False,
                                       namespace={"__doc__": _docstring(_ROOT)})
_ROOT.cls.__module__ = "errscope"
Result = _ROOT.cls
_clashes = {f.name for f in dataclasses.fields(Result)} & set(dir(_Analysed))
if _clashes:
    raise ImportError(f"the schema's members {sorted(_clashes)} clash with the result's methods")


def _building_plan():
    """How a result's objects are made from its member values, a list of them
    which each object made joins: for each object, those below it first, its
    class, the index of the optional group it lies in (None: none; an object
    of an absent group is None) and a getter of its fields' values from that
    list."""
    plan, place = [], {}
    for node, group in _ROOT.objects():
        positions = [place[id(item)] if isinstance(item, _Object) else item for item in node.items.values()]
        place[id(node)] = len(_MEMBERS) + len(plan)
        getter = operator.itemgetter(*positions) if len(positions) > 1 else (lambda v, k=positions[0]: (v[k],))
        names = tuple(field.name for field in dataclasses.fields(node.cls))
        plan.append((node.cls, group, getter, names))
    return plan


def result_of(analysis):
    """The Result of one analysis of the native module, which it keeps (not a field)."""
    made = list(analysis.member_values())
    present = analysis.groups_present()
    for cls, group, getter, names in _PLAN:
        if group is not None and not present[group]:
            made.append(None)
            continue
        # As the dataclass's own __init__ sets them, without its per-field calls.
        instance = object.__new__(cls)
        object.__setattr__(instance, "__dict__", dict(zip(names, getter(made))))
        made.append(instance)
    result = made[-1]
    object.__setattr__(result, "_analysis", analysis)
    return result


_PLAN = _building_plan()


class Results(list):
    """The results of several tested series, in order: a list of Result."""

    def to_json(self):
        """The command line's JSON of these analyses (an array of them), byte for byte."""
        return _errscope.json_document([r._analysis for r in self])

    def to_csv(self):
        """The command line's CSV of these analyses: its heading and one row each."""
        return _errscope.csv_document([r._analysis for r in self])

    def to_frame(self, form="long"):
        """A pandas DataFrame of the results.

        "long": one row per analysis and member, the columns ``analysis``
        (its position from 0), ``member`` (the JSON path; an absent group is
        one row, its value None) and ``value``.  "wide": one row per
        analysis, the CSV's columns, numbers in the analysis's precision.
        """
        import pandas
        if form == "long":
            return pandas.DataFrame(self._long_rows(), columns=["analysis", "member", "value"])
        if form == "wide":
            return self._wide(pandas)
        raise ValueError(f'form must be "long" or "wide", not {form!r}')

    def _long_rows(self):
        rows = []
        for position, result in enumerate(self):
            values, present = result._analysis.member_values(), result._analysis.groups_present()
            absent = {_GROUPS[k] for k, there in enumerate(present) if not there}
            written = set()
            for index, member in enumerate(_MEMBERS):
                if not member.path:
                    continue
                group = next((g for g in absent if member.path.startswith(g + ".")), None)
                if group is None:
                    rows.append((position, member.path, values[index]))
                elif group not in written:
                    written.add(group)
                    rows.append((position, group, None))
        return rows

    def _wide(self, pandas):
        columns = _errscope.csv_columns()
        types = [member.type for member in _MEMBERS for _ in member.columns]
        rows = [result._analysis.csv_row_values() for result in self]
        data = {name: _column(pandas, [row[k] for row in rows], types[k]) for k, name in enumerate(columns)}
        return pandas.DataFrame(data, columns=columns)

    def __repr__(self):
        if not self:
            return "Results([])"
        return _errscope.screen_document([r._analysis for r in self]).rstrip("\n")


def _column(pandas, values, type_):
    """One column of the wide frame, of the dtype its member type takes."""
    if type_ in ("number", "interval"):
        given = [v for v in values if v is not None]
        single = bool(given) and all(isinstance(v, numpy.float32) for v in given)
        return numpy.array([numpy.nan if v is None else v for v in values],
                           dtype=numpy.float32 if single else numpy.float64)
    if type_ == "whole":
        return pandas.array(values, dtype="Int64")
    if type_ == "truth":
        return pandas.array(values, dtype="boolean")
    return pandas.array(values, dtype=object)
