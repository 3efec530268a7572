// The demo-week generator library.
