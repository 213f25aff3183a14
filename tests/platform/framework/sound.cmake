# Tests of the sound manager.
