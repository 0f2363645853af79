#!/usr/bin/env bash
# check-po.sh: the catalogue's check, run by the tests. Fails when a text
# marked in the sources has no English in po/en.po (missing, empty or
# fuzzy), when po/en.po does not pass msgfmt --check, or when
# po/velmora.pot is not the one the sources give (scripts/update-po.sh).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
scripts/po-sources.sh "$work/fresh.pot" || exit 1
if ! msgcmp po/en.po "$work/fresh.pot"; then
    echo "check-po: texts above have no English in po/en.po (scripts/update-po.sh, then translate)"
    failed=1
fi
if ! msgfmt --check --check-compatibility -o /dev/null po/en.po; then
    echo "check-po: po/en.po fails msgfmt --check"
    failed=1
fi
fuzzy="$(msgattrib --only-fuzzy --no-obsolete po/en.po | grep -c '^msgid ' || true)"
if [ "$fuzzy" -gt 0 ]; then
    echo "check-po: po/en.po has fuzzy entries:"
    msgattrib --only-fuzzy --no-obsolete po/en.po
    failed=1
fi
if ! diff -u po/velmora.pot "$work/fresh.pot"; then
    echo "check-po: po/velmora.pot is out of date (scripts/update-po.sh)"
    failed=1
fi
[ "$failed" -eq 0 ] && echo "check-po: every text has its English"
exit "$failed"
