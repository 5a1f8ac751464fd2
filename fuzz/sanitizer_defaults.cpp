// The sanitizers' defaults for every fuzz target; ASAN_OPTIONS still overrides them.
//
// The stacks of an allocation and of its free are kept two frames deep instead of thirty. A
// finding still shows the whole stack of the bad access and the two frames that allocated
// and freed the memory, and no check is lost; but every allocation of every input no longer
// walks and stores a deep stack, which was most of the time of the targets that parse
// documents. For a report with whole allocation stacks, run the input again with
// ASAN_OPTIONS=malloc_context_size=30.
extern "C" const char* __asan_default_options() { return "malloc_context_size=2"; }
