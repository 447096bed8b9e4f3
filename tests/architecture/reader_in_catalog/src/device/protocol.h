// The device link.
