// The host simulator's units live beside this file.
