#!/usr/bin/env bash
# One benchmark: programs/call_func.src against programs/call_func.lua.
source "$(dirname "$0")/lib.sh"
pair call_func "${GOAL:-2x}"
