// Placeholder until the window system lands.
