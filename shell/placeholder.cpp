// Filled by the shell work.
