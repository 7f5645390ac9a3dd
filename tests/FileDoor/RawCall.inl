// A raw call in a file of a suffix a source reader may skip, included where
// it is used.
status = ::unlink(p);
