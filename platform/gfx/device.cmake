# The graphics device: interface, OpenGL implementation, recording device.
