#!/usr/bin/env bash
# One benchmark: programs/sorted_insert.src against programs/sorted_insert.lua.
source "$(dirname "$0")/lib.sh"
pair sorted_insert "${GOAL:-2x}"
