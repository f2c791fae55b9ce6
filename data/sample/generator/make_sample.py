#!/usr/bin/env python3
"""Writes the sources of the sample product database into data/sample/.

Run it after editing anything in this folder:
    python3 data/sample/generator/make_sample.py
The output is deterministic; the generated files are committed so that the
build needs nothing but the database compiler.
"""

import os
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import catalog  # noqa: E402
import texts  # noqa: E402

SAMPLE_DIR = os.path.dirname(HERE)


def main():
    catalog.check_catalog()
    texts.write_all(os.path.join(SAMPLE_DIR, "texts"))


if __name__ == "__main__":
    main()
