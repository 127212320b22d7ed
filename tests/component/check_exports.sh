#!/usr/bin/env bash
# Fails unless the module's dynamic symbol table defines exactly CreateClassOnce.
set -euo pipefail
module=$1
defined=$(nm -D --defined-only "$module" | awk '{ print $NF }' | sort)
if [[ "$defined" != "CreateClassOnce" ]]; then
  echo "$module must define exactly CreateClassOnce in its dynamic symbol table, found:" >&2
  echo "$defined" >&2
  exit 1
fi
