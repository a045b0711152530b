# Sourced by fuzz/run.sh and scripts/fuzz-replay.sh: what one input may make a reader hold is
# bounded (a connection's reassembly, a file's nesting), so a process near 1 GiB, or one allocation
# past 64 MiB, is a finding.
fuzz_limits=(-rss_limit_mb=1024 -malloc_limit_mb=64)
