// Placeholder until the chart lands.
