#!/usr/bin/env bash
# Sets up and builds SimEnsayo, then opens its main window.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
exec build/simensayo
