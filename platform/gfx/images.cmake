# CPU images, image files, resampling and the software target.
