#!/usr/bin/env bash
# Sets up and builds SimEnsayo, then starts it.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
exec build/simensayo-lote --help
