#!/usr/bin/env bash
# One benchmark: programs/sub_local.src against programs/sub_local.lua.
source "$(dirname "$0")/lib.sh"
pair sub_local "${GOAL:-2x}"
