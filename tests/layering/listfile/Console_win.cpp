// A file for one system outside platform/: the layer check must refuse it.
