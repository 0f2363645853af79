#!/usr/bin/env bash
# update-po.sh: po/velmora.pot made again from the sources, and po/en.po
# merged with it: a new text comes in untranslated, a changed one fuzzy, a
# gone one dropped. Give each its English (and drop "fuzzy" once it is
# right); the catalogue's check (a test) fails until then.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/po-sources.sh po/velmora.pot
msgmerge --quiet --update --backup=none --no-wrap po/en.po po/velmora.pot
# A text gone from the sources goes from the catalogue too (git keeps it).
msgattrib --no-obsolete --no-wrap -o po/en.po po/en.po
echo "po/velmora.pot and po/en.po updated; untranslated or fuzzy:"
msgattrib --untranslated --only-fuzzy --no-obsolete po/en.po 2>/dev/null | grep -c '^msgid ' || true
