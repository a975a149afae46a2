#!/usr/bin/env bash
# One benchmark: programs/case_mod.src against programs/case_mod.lua.
source "$(dirname "$0")/lib.sh"
pair case_mod "${GOAL:-2x}"
