#!/usr/bin/env bash
# One benchmark: programs/call_subprog.src against programs/call_subprog.lua.
source "$(dirname "$0")/lib.sh"
pair call_subprog "${GOAL:-2x}"
