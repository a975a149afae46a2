#!/usr/bin/env bash
# One benchmark: programs/sub_byref.src against programs/sub_byref.lua.
source "$(dirname "$0")/lib.sh"
pair sub_byref "${GOAL:-2x}"
