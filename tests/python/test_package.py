"""The package's face: the stubs editors read agree with the extension, and every public name
says what it does."""

import ast
import inspect
from pathlib import Path

import trevalon
from trevalon import _trevalon


def test_the_extension_stubs_name_what_the_extension_has():
    stub = ast.parse((Path(trevalon.__file__).parent / "_trevalon.pyi").read_text())

    def public(names):
        return {name for name in names if not name.startswith("_")}

    classes = {node.name: node for node in stub.body if isinstance(node, ast.ClassDef)}
    functions = {node.name for node in stub.body if isinstance(node, ast.FunctionDef)}
    built = public(dir(_trevalon))
    assert set(classes) | functions == built
    for name, node in classes.items():
        stubbed = {item.name for item in node.body if isinstance(item, ast.FunctionDef)}
        assert public(stubbed) == public(dir(getattr(_trevalon, name))), name


def test_every_public_name_has_a_docstring():
    undocumented = []
    for name in trevalon.__all__:
        item = getattr(trevalon, name)
        if not inspect.getdoc(item):
            undocumented.append(name)
        if inspect.isclass(item):
            undocumented += [f"{name}.{member}" for member, value in vars(item).items()
                             if not member.startswith("_") and callable(value)
                             and not inspect.getdoc(value)]
    assert undocumented == []
