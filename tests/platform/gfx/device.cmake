# Tests of the graphics device.
