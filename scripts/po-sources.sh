#!/usr/bin/env bash
# po-sources.sh OUT.pot: the texts marked for the catalogue in src/ (Tr, QTr, N_,
# TrArgs: src/text/Tr.h), as xgettext finds them, written to OUT.pot. Shared
# by scripts/update-po.sh and the catalogue's check, so both see the same.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
find src -name '*.h' -o -name '*.cpp' | LC_ALL=C sort >"$1.files"
xgettext --from-code=UTF-8 --language=C++ -k -kTr -kQTr -kN_ -kTrArgs:1 \
    --add-comments=TRANSLATORS: --add-location=file --sort-by-file --no-wrap \
    --package-name=Velmora --package-version=2.0 \
    -f "$1.files" -o "$1"
rm -f "$1.files"
# The date of the extraction changes with every run; a fixed one keeps the
# template's diff to its texts.
sed -i 's/^"POT-Creation-Date: .*\\n"$/"POT-Creation-Date: 2026-01-01 00:00+0000\\n"/' "$1"
