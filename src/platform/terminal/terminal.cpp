// The terminal back end comes here.
