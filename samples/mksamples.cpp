// PLACEHOLDER (to be replaced): writes the bundled sample images.
int main() { return 0; }
