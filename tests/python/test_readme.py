"""The README's Python examples, run as they are written there."""

import os
import re
import subprocess
import sys
from pathlib import Path

from conftest import run_cli

README = Path(os.environ.get("TREVALON_SOURCE_DIR", Path(__file__).parents[2])) / "README.md"


def python_section() -> str:
    text = README.read_text()
    return text[text.index("## Python and pytest"):].split("\n## ", 1)[0]


def test_the_production_test_passes_on_the_simulated_board(pytester):
    section = python_section()
    (example,) = re.findall(r"```python\n(.*?)```", section, re.S)
    pytester.makepyfile(test_production=example)
    (command,) = re.findall(r"^    PYTHONPATH=build/python /usr/bin/python3 -m pytest (.*)$",
                            section, re.M)
    result = pytester.runpytest_subprocess("-p", "no:cacheprovider", *command.split())
    result.assert_outcomes(passed=1)


def test_the_one_line_prints_the_detection_report():
    (code,) = re.findall(r'^    PYTHONPATH=build/python /usr/bin/python3 -c "(.*)"$',
                         python_section(), re.M)
    printed = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                             check=True).stdout
    assert printed == run_cli("--sim", "detect").stdout
