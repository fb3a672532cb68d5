// Filled by the platform work.
