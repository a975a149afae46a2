#!/usr/bin/env bash
# One benchmark: programs/case_text.src against programs/case_text.lua.
source "$(dirname "$0")/lib.sh"
pair case_text "${GOAL:-2x}"
