#!/usr/bin/env bash
# One benchmark: programs/elsif_mixed.src against programs/elsif_mixed.lua.
source "$(dirname "$0")/lib.sh"
pair elsif_mixed "${GOAL:-2x}"
