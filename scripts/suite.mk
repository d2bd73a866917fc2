# Configures and builds the presets PRESETS side by side, in one pool of jobs (make -j N: each build's
# make takes its jobs from it), each preset's output in LOGS/PRESET.log and LOGS/PRESET.built once it
# is built; with -k, make goes on past a preset that fails. Run from the tree, by scripts/run-tests.sh.
.PHONY: all $(PRESETS)
all: $(PRESETS)
# The suite insists on the tests' libraries, which a build of the programs alone goes without; the
# fuzz and RISC-V presets have no such tests.
$(PRESETS):
	+@if { cmake --preset $@ $(if $(filter fuzz linux-riscv64,$@),,-DDAYNUMBER_TESTS=ON) && \
	       cmake --build --preset $@; } >$(LOGS)/$@.log 2>&1; then \
	  touch $(LOGS)/$@.built; echo "built $@"; \
	else tail -n 40 $(LOGS)/$@.log; echo "FAILED: the build of $@ (its log: $(LOGS)/$@.log)"; exit 1; fi
