#!/usr/bin/env bash
# One benchmark: programs/call_from.src against programs/call_from.lua.
source "$(dirname "$0")/lib.sh"
pair call_from "${GOAL:-2x}"
