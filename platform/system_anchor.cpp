// Gives the system library an object of its own while its folders fill up;
// it holds nothing.
