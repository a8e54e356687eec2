"""The package as `cmake --install` puts it: importable, with its pytest plugin registered."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

BUILD = os.environ.get("TREVALON_BUILD_DIR")


@pytest.mark.skipif(not BUILD, reason="needs the build folder (TREVALON_BUILD_DIR)")
def test_the_installed_package_loads_its_plugin_by_itself(tmp_path, pytester):
    destination = tmp_path / "root"
    subprocess.run(["cmake", "--install", BUILD], env={**os.environ, "DESTDIR": str(destination)},
                   check=True, capture_output=True)
    (package,) = destination.glob("usr/local/lib/python3.*/dist-packages/trevalon/__init__.py")
    site = package.parents[1]
    assert site.name == "dist-packages"
    # The minor version is the one the package was built for.
    assert site.parent.name == f"python{sys.version_info.major}.{sys.version_info.minor}"

    environment = {**os.environ, "PYTHONPATH": str(site)}
    pytester.makepyfile(test_installed="""
import trevalon

def test_installed(board):
    assert trevalon.__file__.startswith(%r)
    assert board.detect().compatible
""" % str(site))
    done = subprocess.run([sys.executable, "-m", "pytest", "-p", "no:cacheprovider", "-q",
                           str(pytester.path / "test_installed.py")],
                          env=environment, capture_output=True, text=True, cwd=pytester.path)
    assert done.returncode == 0, done.stdout + done.stderr
    assert "1 passed" in done.stdout
