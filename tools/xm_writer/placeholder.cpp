// Filled by the XM writer work.
