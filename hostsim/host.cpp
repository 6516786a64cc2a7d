// Host simulator sources live beside this file.
