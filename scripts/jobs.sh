#!/usr/bin/env bash
# Sourced by ./run, ./test and scripts/fuzz.sh: sets dg_jobs, the number of
# parallel build and test jobs: DAYGLOBE_JOBS when set, else every core.
if [[ -n ${DAYGLOBE_JOBS:-} ]]; then
  if [[ ! $DAYGLOBE_JOBS =~ ^[1-9][0-9]{0,3}$ ]]; then
    echo "DAYGLOBE_JOBS wants a whole number of jobs from 1 up, not \"$DAYGLOBE_JOBS\"" >&2
    exit 1
  fi
  dg_jobs=$DAYGLOBE_JOBS
else
  dg_jobs=$(nproc)
fi
