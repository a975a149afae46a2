#!/usr/bin/env bash
# One benchmark: programs/fib_local.src against programs/fib_local.lua.
source "$(dirname "$0")/lib.sh"
pair fib_local "${GOAL:-2x}"
